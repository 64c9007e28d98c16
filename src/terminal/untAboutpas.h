#pragma once
// The About window "Quorvel - About": the maker's logo and four lines of
// company details from the installation settings. It stands in for the main
// window while it is open.
#include <QWidget>

struct InstallationSettings;
class ErrorDispatcher;

class QLabel;

class TfrmAbout : public QWidget {
    Q_OBJECT
public:
    // Built hidden; mainWindow is shown again when this window closes.
    TfrmAbout(const InstallationSettings& installation, ErrorDispatcher& errors, QWidget* mainWindow,
              QWidget* parent = nullptr);

    QLabel* imgLogo;
    QLabel* Label1;  // company name
    QLabel* Label2;  // street address
    QLabel* Label3;  // postcode and town
    QLabel* Label4;  // telephone

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();

    ErrorDispatcher& errors_;
    QWidget* mainWindow_;
};

// The logo's box: a picture is scaled in proportion to fit inside it.
inline constexpr QSize kLogoSize{193, 121};
