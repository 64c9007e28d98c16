// The reference of the start-up benchmark: a bare Qt Widgets program that
// shows one empty QMainWindow of the given size and waits to be ended.
// Usage: bare_window WIDTH HEIGHT
#include <QApplication>
#include <QMainWindow>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (argc > 2) window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return app.exec();
}
