#pragma once

class QCoreApplication;

namespace Norvelia {

// Qt's own texts (buttons of its dialogs, its file dialog, its context menus) in Chinese, which is the
// program's only language, whatever the session's language is.
namespace QtTranslations {

// Installs Qt's Chinese translation and the few texts it lacks, and makes Chinese the default locale, so
// Qt's file type names follow it too. Once per process, before any window opens.
void installChinese(QCoreApplication& application);

}

}
