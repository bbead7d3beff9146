#include "App/NorveliaProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Norvelia::NorveliaProgram::prepare(application);
    return Norvelia::NorveliaProgram::run(application, Norvelia::VelvaneApplication::Parts::program());
}
