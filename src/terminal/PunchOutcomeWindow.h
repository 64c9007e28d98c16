#pragma once
// "Esito Timbratura": the window that shows how the last punch ended, with
// one of three panels (accepted, failed, kept with a warning).
#include <QRect>
#include <QWidget>

#include "platform/LazyWindow.h"
#include "terminal/PunchOutcome.h"

class QGroupBox;
class QLabel;

class PunchOutcomeWindow : public BuiltOnFirstShow<QWidget> {
    Q_OBJECT
public:
    // Creates the window hidden; its panels are drawn before it is first
    // shown or given a panel (EnsureBuilt).
    explicit PunchOutcomeWindow(QWidget* parent = nullptr);

    void HideAllPanels();
    // Makes one panel visible (none for OutcomePanel::None) and writes its
    // description line, and its info line when one is given.
    void ShowPanel(const PunchOutcome& outcome);
    // Shows the window, or brings it to the front when already open; it
    // never takes the keyboard.
    void ShowWindow();
    // As ShowWindow, beside `mainWindow` and fully on its screen, never over
    // `keepClear` (the badge field and the buttons, in screen pixels) where
    // the screen leaves room (PlaceBeside).
    void ShowBeside(QWidget* mainWindow, const QRect& keepClear);

protected:
    void BuildWindow() override;

private:
    struct Panel {
        QGroupBox* box;
        QLabel* description;
        QLabel* info;
    };
    Panel MakePanel(const QString& suffix, const QString& imageName, const QColor& colour, QChar symbol);
    void FitToVisiblePanel();
    static void SizePanel(const Panel& panel, int width);

    Panel yes_{}, no_{}, wrn_{};
};
