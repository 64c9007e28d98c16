#pragma once
// "Esito Timbratura": the window that shows how the last punch ended, with
// one of three panels (accepted, failed, kept with a warning).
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
    // Shows the window, or brings it to the front when already open.
    void ShowWindow();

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

    Panel yes_{}, no_{}, wrn_{};
};
