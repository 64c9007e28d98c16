// The reference of the start-up benchmark: a bare Qt Widgets program that
// shows one empty QMainWindow of the given size and waits to be ended; with
// "label", the window shows one line of text (so the fonts are loaded too).
// Usage: bare_window WIDTH HEIGHT [label]
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 2) window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc > 3) window.setCentralWidget(new QLabel(QStringLiteral("BADGE"), &window));
    window.show();
    return app.exec();
}
