#pragma once
// The About window "Quorvel - About": the maker's logo and four lines of
// company details from the installation settings. It stands in for the main
// window while it is open.
#include "config/Installation.h"
#include "platform/LazyWindow.h"

#include <QWidget>

class ErrorDispatcher;

class QLabel;

class AboutWindow : public BuiltOnFirstShow<QWidget> {
    Q_OBJECT
public:
    // Created hidden, its logo and texts drawn before it is first shown
    // (EnsureBuilt); mainWindow is shown again when this window closes.
    AboutWindow(const InstallationSettings& installation, ErrorDispatcher& errors, QWidget* mainWindow,
                QWidget* parent = nullptr);

    QLabel* imgLogo;
    QLabel* Label1;  // company name
    QLabel* Label2;  // street address
    QLabel* Label3;  // postcode and town
    QLabel* Label4;  // telephone

protected:
    void BuildWindow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();

    InstallationSettings installation_;  // its About values, read when the window is built
    ErrorDispatcher& errors_;
    QWidget* mainWindow_;
};

// The logo's box: a picture is scaled in proportion to fit inside it.
inline constexpr QSize kLogoSize{193, 121};
