// The floor the start-up and memory benchmarks measure the editor against: the least a Qt Widgets program
// does to put up a window of the editor's size. With no file the window is empty; with a file, it is a
// QTextEdit holding the file's text, or after "--plain" a QPlainTextEdit. It links Qt Widgets alone and runs
// until it is ended.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

template <typename Editor>
std::unique_ptr<QWidget> editorOf(const QString& text)
{
    auto editor = std::make_unique<Editor>();
    editor->setPlainText(text);
    return editor;
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const bool isPlain = arguments.removeAll(u"--plain"_s) > 0;
    std::unique_ptr<QWidget> window;
    if (!arguments.isEmpty()) {
        QFile file(arguments.first());
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QString text = QString::fromUtf8(file.readAll());
        window = isPlain ? editorOf<QPlainTextEdit>(text) : editorOf<QTextEdit>(text);
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(1160, 720);
    window->show();
    return application.exec();
}
