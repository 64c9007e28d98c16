// The fair reference of the start-up benchmark: a Qt Widgets program that
// shows what the terminal's main window shows at its first paint (the same
// controls, texts, fonts and menus, the INFO panel and the reply list built
// hidden), built the plainest way: no settings, no files, no network, no
// other windows. Waits to be ended.
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The size is set in pixels, not points, so each text keeps the same pixel size whatever the
// screen's dots per inch.
QFont Tahoma(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    // With CustomizeWindowHint, only a title bar is shown, with no close, minimise or maximise
    // buttons. The program is ended from outside.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setWindowTitle(QStringLiteral("Quorvel"));
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    // The window always takes its contents' size hint and the user cannot resize it. Showing the
    // report, the INFO panel or the list would change its size.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(15, 15, 15, 15);

    auto* clock = new QLabel(QStringLiteral("data / ora"), central);
    clock->setAlignment(Qt::AlignCenter);
    clock->setFont(Tahoma(27, false));
    auto* badge = new QLabel(QStringLiteral("BADGE"), central);
    badge->setFont(Tahoma(27, true));
    auto* field = new QLineEdit(central);
    field->setFont(Tahoma(27, false));
    // The field takes at most 11 characters, and the validator accepts only digits. So "0123" is
    // accepted, "12a" is refused, and an empty field stays valid.
    field->setMaxLength(11);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    auto* report = new QLabel(QStringLiteral("TIMBRATRICE NON OPERATIVA\n\nCONTATTARE IL RESPONSABILE"), central);
    report->setAlignment(Qt::AlignCenter);
    report->setFont(Tahoma(16, true));
    // The report shares row 1 with the badge label and the field (see below). Hiding it keeps the
    // badge controls on top at the first paint.
    report->hide();
    auto* in = new QPushButton(QStringLiteral("ENTRATA"), central);
    auto* out = new QPushButton(QStringLiteral("USCITA"), central);
    for (QPushButton* button : {in, out}) {
        button->setFont(Tahoma(24, true));
        button->setEnabled(false);
    }
    auto* info = new QGroupBox(QStringLiteral("INFO"), central);
    auto* infoGrid = new QGridLayout(info);
    const char* captions[] = {"Server", "File Trsn", "Net Time", "Mac"};
    for (int row = 0; row < 4; ++row) {
        infoGrid->addWidget(new QLabel(QString::fromLatin1(captions[row]), info), row, 0);
        infoGrid->addWidget(new QLabel(row == 3 ? QStringLiteral("mac address") : QString(), info), row, 1);
    }
    info->hide();
    // The list is made and hidden but never placed in the grid. Only its construction counts
    // towards start-up.
    auto* replies = new QListWidget(central);
    replies->hide();

    grid->addWidget(clock, 0, 0, 1, 2);
    grid->addWidget(badge, 1, 0);
    grid->addWidget(field, 1, 1);
    // This spans both columns of row 1, in the same cells as the badge label and the field. Only
    // one of them should be visible at a time.
    grid->addWidget(report, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(in);
    buttons->addWidget(out);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(info, 3, 0, 1, 2);

    QMenuBar* bar = window.menuBar();
    QMenu* punches = bar->addMenu(QStringLiteral("Timbrature"));
    punches->addAction(QStringLiteral("Apri"));
    QMenu* exportMenu = punches->addMenu(QStringLiteral("Esporta"));
    exportMenu->addAction(QStringLiteral("File"));
    exportMenu->addAction(QStringLiteral("FTP"));
    QMenu* options = bar->addMenu(QStringLiteral("Opzioni"));
    options->addAction(QStringLiteral("Badge"));
    options->addAction(QStringLiteral("Impostazioni"));
    QMenu* help = bar->addMenu(QStringLiteral("Aiuto"));
    help->addAction(QStringLiteral("Info"));
    help->addAction(QStringLiteral("Log"));
    help->addAction(QStringLiteral("About..."));

    window.move(200, 100);
    window.show();
    // The program blocks in the event loop until the application quits.
    return app.exec();
}
