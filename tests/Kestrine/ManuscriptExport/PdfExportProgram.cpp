// Writes the PDF of a short manuscript to the path given as its argument, under whatever font
// configuration its environment sets: the PDF tests run it with a reduced set of fonts.

#include "Kestrine/ManuscriptExport/ManuscriptExport.h"

#include <QCoreApplication>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace Kestrine;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(ManuscriptExport::pdf(u"! 内 客厅 日\n+ 动作\n"_s));
    return file.flush() ? 0 : 1;
}
