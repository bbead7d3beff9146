#include "Norvelia/Kit/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Norvelia::QtTranslations {

namespace {

// Qt 6 asks for the type names of its file model ("Folder", "Drive") under a context of their own, which
// Qt's Chinese translation does not have yet; it has the same texts under the file dialog's context.
class FileTypeTranslator final : public QTranslator {
public:
    FileTypeTranslator(const QTranslator& qtTexts, QObject* parent)
        : QTranslator(parent)
        , qtTexts(qtTexts)
    {
    }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return qtTexts.translate("QFileDialog", sourceText, disambiguation, n);
    }

    bool isEmpty() const override { return false; }

private:
    const QTranslator& qtTexts;
};

}

void installChinese(QCoreApplication& application)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto* qtTexts = new QTranslator(&application);
    if (!qtTexts->load(chinese, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return;
    }
    QCoreApplication::installTranslator(qtTexts);
    QCoreApplication::installTranslator(new FileTypeTranslator(*qtTexts, qtTexts));
}

}
