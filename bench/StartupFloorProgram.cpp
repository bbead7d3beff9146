// The floor the start-up benchmark measures the editor against: the least a Qt Widgets program does to put up
// a window of the editor's size. With no argument the window is empty; with a file, it is a QTextEdit holding
// the file's text. It links Qt Widgets alone and runs until it is ended.

#include <QApplication>
#include <QFile>
#include <QTextEdit>
#include <QWidget>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    if (argc > 1) {
        QFile file(QFile::decodeName(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        auto editor = std::make_unique<QTextEdit>();
        editor->setPlainText(QString::fromUtf8(file.readAll()));
        window = std::move(editor);
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(1160, 720);
    window->show();
    return application.exec();
}
