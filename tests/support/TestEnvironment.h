#pragma once

#include <QString>

// Points HOME and the XDG folders of this test process at a private temporary folder, so no test ever
// reads or writes the real home folder. Called once by the test main before Qt is set up.
namespace TestEnvironment {

void isolateHome();

// The private folder that stands in for the home folder of this test process.
QString homePath();

// The folder of small fixture files under tests/fixtures.
QString fixturePath(const QString& name);

}
