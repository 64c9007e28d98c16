#include "badges/BadgeListWindow.h"


#include "common/FileHelpers.h"
#include "common/QtText.h"
#include "config/GlobalVar.h"
#include "platform/Dialogs.h"
#include "platform/ErrorDispatcher.h"
#include "platform/WindowHelpers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

// Where the first line of `text` that gives a row begins; npos when none does.
std::size_t FirstRowStart(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        if (text[start] != '\n' && text[start] != '\r') return start;
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return std::string_view::npos;
}

}  // namespace

// The grid's rows as the table view shows them. A QTableWidget would make an
// item per cell; a view over the rows themselves stays quick with tens of
// thousands of badges. After a reading of the file the model holds its text
// and the lines that give rows, and makes a row only when it is shown; the
// whole grid is made when it is asked for, as before any change.
class BadgeGridModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows, made first from the file's text when they are still waiting.
    const BadgeGrid& grid() const {
        if (textShown_) {
            FillStrGrid(grid_, text_);
            textShown_ = false;
        }
        return grid_;
    }

    BadgeGrid::Row Row(int row) const {
        if (!textShown_) return grid_.Rows[static_cast<std::size_t>(row)];
        if (row == 0) return kBadgeGridHeader;
        return BadgeRow(BadgeLineAt(text_, Starts()[static_cast<std::size_t>(row - 1)]));
    }

    // Runs a change of the rows; the view starts afresh afterwards, also
    // when the change throws.
    template <class Edit>
    auto Change(Edit&& edit) {
        ResetView reset(this);
        grid();
        return edit(grid_);
    }

    // Reads the badge file (ReadBadgeFile) and shows its text in place of
    // the rows; `readAlready`, when given, is that text with its line starts
    // (taken over), and the file is not read. A file that is not usable
    // (false) or fails to read (the error thrown) leaves the rows as
    // LoadStrGrid would: emptied down to one. The buffers of the text and of
    // its line starts are kept from one reading to the next.
    bool Load(const std::string& pathBadge, BadgeText* readAlready = nullptr) {
        ResetView reset(this);
        bool read = true;
        if (readAlready) {
            spare_.swap(readAlready->text);
        } else {
            try {
                read = ReadBadgeFile(pathBadge, spare_);
            } catch (const std::exception&) {
                EmptyRows();
                throw;
            }
        }
        if (!read) {
            EmptyRows();
            return false;
        }
        text_.swap(spare_);
        startsFound_ = readAlready != nullptr;
        if (readAlready) starts_.swap(readAlready->starts);
        // The rows made from an earlier reading go; their room stays for
        // the next time the grid is made.
        grid_.SetRowCount(1);
        grid_.Rows[0] = {};
        textShown_ = true;
        if (viewAttached_) FindRowsNow();  // the view asks for them when the reset ends
        return true;
    }

    // Finds where the text's rows begin, when that is still to do: the view
    // asks for it from Qt's calls, where nothing may throw, so this runs
    // first, from guarded code: here before a view is given the model, and
    // from then on at every Load. A list too big for the memory left throws
    // the read error, the rows emptied down to one.
    void FindRowsForView() {
        ResetView reset(this);
        viewAttached_ = true;
        FindRowsNow();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return textShown_ ? 1 + static_cast<int>(Starts().size()) : grid_.RowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return FromCp1252(Row(index.row())[static_cast<std::size_t>(index.column())]);
    }

private:
    struct ResetView {
        explicit ResetView(BadgeGridModel* model) : model(model) { model->beginResetModel(); }
        ~ResetView() { model->endResetModel(); }
        BadgeGridModel* model;
    };

    void FindRowsNow() {
        if (!textShown_ || startsFound_) return;
        try {
            Starts();
        } catch (const std::exception&) {
            // As EmptyRows leaves them, without making every row first.
            BadgeGrid::Row left = kBadgeGridHeader;
            const std::size_t first = FirstRowStart(text_);
            if (first != std::string::npos) left = BadgeRow(BadgeLineAt(text_, first));
            textShown_ = false;
            grid_.Rows.assign(1, std::move(left));
            // What could not be shown gives its memory back.
            std::vector<std::size_t>().swap(starts_);
            std::string().swap(text_);
            throw;
        }
    }

    void EmptyRows() {
        grid();
        EmptyStrGrid(grid_);
    }

    // Where the text's rows begin, found when first asked for: at the
    // window's creation the file is only read.
    const std::vector<std::size_t>& Starts() const {
        if (!startsFound_) FindBadgeLines(text_, starts_);
        startsFound_ = true;
        return starts_;
    }

    mutable BadgeGrid grid_;
    // While textShown_, the rows are the badge file's text as last read,
    // with the starts of its lines that give rows; the grid is made from
    // them when asked for.
    mutable bool textShown_ = false;
    std::string text_;
    mutable bool startsFound_ = false;
    mutable std::vector<std::size_t> starts_;
    std::string spare_;  // the next reading, in the buffer of the one before
    bool viewAttached_ = false;  // a view asks for the rows: Load finds them
};

BadgeListWindow::BadgeListWindow(BadgeListWindowServices services, QWidget* parent)
    : BuiltOnFirstShow(parent), services_(services), model_(new BadgeGridModel(this)) {
    setObjectName(QStringLiteral("frmBadge"));
    setWindowTitle(QStringLiteral("Quorvel - Lista badge"));
    Guarded(services_.errors, [this] { FormCreate(); });
}

BadgeListWindow::~BadgeListWindow() = default;

void BadgeListWindow::BuildWindow() {
    FindRows();  // the view asks for the rows as soon as it gets the model
    BuildControls();
    BuildMenu();
    strGrid->setEnabled(gridEnabled_);
    SelectRow(0, false);
}

void BadgeListWindow::FindRows() {
    // The view asks for the rows from Qt's calls, where nothing may throw: a
    // list too big to find them in says so here, in the read error's box.
    Guarded(services_.errors, [this] { model_->FindRowsForView(); });
}

namespace {

// Paints a cell as the style's own item painting does (background, selection,
// text in the text colour, left and centred, cut with "..." where it does
// not fit), but draws its one line of plain text directly: the style lays
// every cell's text out for wrapping first, which was most of the cost of
// painting a page after an import.
class PlainCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = cell.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, view);
        // The style's text margin within a cell.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect box = cell.rect.adjusted(margin, 0, -margin, 0);
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        const bool selected = cell.state & QStyle::State_Selected;
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics& metrics = cell.fontMetrics;
        const int baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
        painter->drawText(QPoint(box.left(), baseline), metrics.elidedText(cell.text, Qt::ElideRight, box.width()));
    }
};

}  // namespace

void BadgeListWindow::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // as big as what it shows
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(15, 15, 15, 15);

    strGrid = Named(new QTableView(central), "strGrid");
    strGrid->setModel(model_);
    strGrid->setItemDelegate(new PlainCellDelegate(strGrid));
    // No fixed rows or columns: the header row is an ordinary row.
    strGrid->horizontalHeader()->hide();
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    strGrid->verticalHeader()->setDefaultSectionSize(24);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strGrid->setTabKeyNavigation(false);  // Tab leaves the grid for the fields and buttons
    strGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int widths[] = {92, 132, 147};
    for (int column = 0; column < 3; ++column) strGrid->setColumnWidth(column, widths[column]);
    strGrid->setFixedSize(92 + 132 + 147 + 2 * strGrid->frameWidth() + strGrid->verticalScrollBar()->sizeHint().width(),
                          300);
    // On a screen too small for the window (a large display scale) the grid
    // gives up room and scrolls; the fields and buttons stay in view.
    row->addWidget(new FittedScroll(strGrid, central));
    row->addWidget(BuildPanel(), 0, Qt::AlignTop);

    ErrorDispatcher& errors = services_.errors;
    // A row chosen by mouse or keyboard; the window's own moves are handled
    // where it makes them.
    connect(strGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, GuardedSlot(errors, [this] {
                if (!selecting_) strGridClick();
            }));
    connect(strGrid, &QTableView::clicked, this, GuardedSlot(errors, [this] { strGridClick(); }));
    connect(btnInsertDip, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnInsertDipClick(); }));
    connect(btnModifyDip, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnModifyDipClick(); }));
    connect(btnDeleteDip, &QPushButton::clicked, this, GuardedSlot(errors, [this] { btnDeleteDipClick(); }));
}

QWidget* BadgeListWindow::BuildPanel() {
    GroupBox1 = Named(new QGroupBox(QStringLiteral("DATI DEL DIPENDENTE"), centralWidget()), "GroupBox1");
    BlueTitle(GroupBox1);
    auto* grid = new QGridLayout(GroupBox1);
    const auto field = [this, grid](int row, const char* labelName, const char* caption, const char* editName,
                                    QLabel*& label, QLineEdit*& edit) {
        label = Named(new QLabel(QString::fromLatin1(caption), GroupBox1), labelName);
        edit = Named(new QLineEdit(GroupBox1), editName);
        edit->setMinimumWidth(200);
        label->setBuddy(edit);
        grid->addWidget(label, 2 * row, 0, 1, 2);
        grid->addWidget(edit, 2 * row + 1, 0, 1, 2);
    };
    field(0, "Label1", "BADGE", "edtDipCod", Label1, edtDipCod);
    field(1, "Label2", "COGNOME", "edtDipLastN", Label2, edtDipLastN);
    field(2, "Label3", "NOME", "edtDipFirstN", Label3, edtDipFirstN);
    // Digits only, typed or pasted; Backspace works as usual.
    edtDipCod->setMaxLength(11);
    edtDipCod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtDipCod));

    btnDeleteDip = Named(new QPushButton(QStringLiteral("CANCELLA"), GroupBox1), "btnDeleteDip");
    btnInsertDip = Named(new QPushButton(QStringLiteral("INSERISCI"), GroupBox1), "btnInsertDip");
    btnModifyDip = Named(new QPushButton(QStringLiteral("MODIFICA"), GroupBox1), "btnModifyDip");
    grid->setRowMinimumHeight(6, 10);
    grid->addWidget(btnDeleteDip, 7, 0);
    grid->addWidget(btnInsertDip, 7, 1);  // INSERISCI and MODIFICA share their place
    grid->addWidget(btnModifyDip, 7, 1);
    for (QPushButton* button : {btnDeleteDip, btnInsertDip, btnModifyDip}) {
        button->hide();
        // Hidden buttons keep their room, so the panel does not jump.
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    return GroupBox1;
}

void BadgeListWindow::BuildMenu() {
    QMenuBar* bar = Named(menuBar(), "MainMenu1");
    Dipendenti1 = Named(bar->addMenu(QStringLiteral("Badge")), "Dipendenti1");
    Nuovo1 = Named(Dipendenti1->addAction(QStringLiteral("Nuovo")), "Nuovo1");
    Opzioni1 = Named(bar->addMenu(QStringLiteral("Opzioni")), "Opzioni1");
    Importadafile1 = Named(Opzioni1->addAction(QStringLiteral("Importa da file")), "Importadafile1");
    Cancellalalista1 = Named(Opzioni1->addAction(QStringLiteral("Cancella la lista")), "Cancellalalista1");
    ErrorDispatcher& errors = services_.errors;
    connect(Nuovo1, &QAction::triggered, this, GuardedSlot(errors, [this] { Nuovo1Click(); }));
    connect(Importadafile1, &QAction::triggered, this, GuardedSlot(errors, [this] { btnImportClick(); }));
    connect(Cancellalalista1, &QAction::triggered, this, GuardedSlot(errors, [this] { Cancellalalista1Click(); }));
}

const BadgeGrid& BadgeListWindow::Grid() const { return model_->grid(); }

const std::string& BadgeListWindow::PathBadge() const { return services_.GlobalVar.PathBadge; }

void BadgeListWindow::Show(const std::string& text) { services_.dialogs.ShowMessage(FromCp1252(text)); }

void BadgeListWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only becoming visible from hidden reloads, not a restore after minimising.
    if (!event->spontaneous()) Guarded(services_.errors, [this] { FormShow(); });
}

void BadgeListWindow::closeEvent(QCloseEvent* event) {
    Guarded(services_.errors, [this] { FormClose(); });
    event->accept();
}

void BadgeListWindow::FormCreate() {
    PlaceWindow(this);
    // The list is read by LoadAtStart, after the terminal's first paint.
}

void BadgeListWindow::LoadAtStart() {
    if (!startLoadPending_) return;
    startLoadPending_ = false;
    // Its rows are made when first shown or asked for. An error shows as it
    // did when this ran inside the window's creation, whatever handler the
    // windows created since have installed.
    try {
        gridEnabled_ = IsFileWritable(PathBadge());
        if (Built()) strGrid->setEnabled(gridEnabled_);
        if (!gridEnabled_) return;
        const bool loaded = model_->Load(PathBadge());
        if (Built()) SelectRow(0, false);
        if (!loaded) Show(kBadgeFileError);
    } catch (const std::exception& error) {
        services_.errors.ShowErrorBox(error);
    } catch (...) {
        services_.errors.ShowErrorBox(std::runtime_error("Unknown exception"));
    }
}

void BadgeListWindow::FormShow(BadgeText* readAlready) {
    LoadAtStart();
    const bool usable = IsFileWritable(PathBadge());
    strGrid->setEnabled(usable);
    if (!usable) return;
    LoadStrGrid(readAlready);
    ClearFields();
    SetInsertState();
}

void BadgeListWindow::FormClose() {
    // Opened from the wizard, the wizard stays in front and the main window hidden.
    const bool wizardVisible = services_.wizard && services_.wizard->isVisible();
    if (!wizardVisible && services_.mainWindow) services_.mainWindow->show();
}

void BadgeListWindow::LoadStrGrid(BadgeText* readAlready) {
    const bool loaded = model_->Load(PathBadge(), readAlready);
    if (Built()) SelectRow(0, false);
    if (!loaded) Show(kBadgeFileError);
}

int BadgeListWindow::CurrentRow() const {
    return strGrid->currentIndex().isValid() ? strGrid->currentIndex().row() : 0;
}

void BadgeListWindow::SelectRow(int row, bool click) {
    row = std::clamp(row, 0, model_->rowCount() - 1);
    selecting_ = true;
    strGrid->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selecting_ = false;
    strGrid->scrollTo(model_->index(row, 0));
    if (click) strGridClick();
}

void BadgeListWindow::strGridClick() {
    const int row = CurrentRow();
    if (row == 0) {
        ClearFields();
        SetInsertState();
        return;
    }
    const BadgeGrid::Row cells = model_->Row(row);
    edtDipCod->setText(FromCp1252(cells[0]));
    edtDipLastN->setText(FromCp1252(cells[1]));
    edtDipFirstN->setText(FromCp1252(cells[2]));
    SetEditState();
}

BadgeFields BadgeListWindow::Fields() const {
    return {ToCp1252(edtDipCod->text()), ToCp1252(edtDipLastN->text()), ToCp1252(edtDipFirstN->text())};
}

void BadgeListWindow::ClearFields() {
    edtDipCod->clear();
    edtDipLastN->clear();
    edtDipFirstN->clear();
}

void BadgeListWindow::SetInsertState() {
    btnModifyDip->hide();
    btnDeleteDip->hide();
    btnInsertDip->show();
}

void BadgeListWindow::SetEditState() {
    btnInsertDip->hide();
    btnModifyDip->show();
    btnDeleteDip->show();
}

bool BadgeListWindow::Saved(const std::function<BadgeEdit(BadgeGrid&)>& edit, const std::string& code, int row) {
    BadgeEdit result = BadgeEdit::Done;
    try {
        result = model_->Change(edit);
    } catch (const std::exception& error) {
        // The file is as it was: show it so, with the fields as typed.
        Show(error.what());
        LoadStrGrid();
        SelectRow(row, false);
        return false;
    }
    if (result == BadgeEdit::Done) return true;
    // Nothing changed, but the view was reset: the row stays the current
    // one, so MODIFICA and CANCELLA still act on it.
    SelectRow(row, false);
    Show(result == BadgeEdit::FileNotUsable ? kBadgeFileError : BadgeAlreadyListedText(code));
    return false;
}

void BadgeListWindow::btnInsertDipClick() {
    const BadgeFields fields = Fields();
    if (!Saved([&](BadgeGrid& grid) { return InsertBadge(grid, PathBadge(), fields); }, fields.code, 0)) return;
    Show(BadgeDoneText(fields.code, " INSERITO"));
    ClearFields();
    LoadStrGrid();
    SelectRow(model_->rowCount() - 1, true);
}

void BadgeListWindow::btnModifyDipClick() {
    const int row = CurrentRow();
    if (row < 1) return;  // the header row is never changed
    const BadgeFields fields = Fields();
    if (!Saved([&](BadgeGrid& grid) { return ModifyBadge(grid, PathBadge(), row, fields); }, fields.code, row)) return;
    Show(BadgeDoneText(fields.code, " MODIFICATO"));
    LoadStrGrid();
    SelectRow(row, true);
}

void BadgeListWindow::btnDeleteDipClick() {
    const int row = CurrentRow();
    if (row < 1) return;  // deleting the header row would drop the first badge from the file
    const BadgeFields fields = Fields();
    if (!Saved([&](BadgeGrid& grid) { return DeleteBadge(grid, PathBadge(), row); }, fields.code, row)) return;
    Show(BadgeDoneText(fields.code, " CANCELLATO"));
    LoadStrGrid();
    ClearFields();
    SetInsertState();
}

void BadgeListWindow::Nuovo1Click() {
    ClearFields();
    SetInsertState();
    edtDipCod->setFocus(Qt::OtherFocusReason);  // the new badge's code is typed first
}

void BadgeListWindow::btnImportClick() {
    Dialogs& dialogs = services_.dialogs;
    if (!dialogs.AskOkCancel(QStringLiteral("Warning"),
                             QStringLiteral("Attenzione: la procedura cancellerà la lista attuale.\r\n\r\n"
                                            "Vuoi proseguire con la operazione?"))) {
        return;
    }
    FileDialogRequest request;
    request.folder = QDir::currentPath();
    request.filters = {QStringLiteral("File di testo (*.txt)"), QStringLiteral("File csv (*.csv)")};
    request.selectedFilter = 1;
    const QString source = dialogs.OpenFileName(request);
    if (source.isEmpty()) return;
    // The list is replaced only when the whole file was read. The window
    // then shows what was written, without reading it back.
    BadgeText written;
    const bool imported = ImportBadgeFile(PathBadge(), QFile::encodeName(source).toStdString(), &written);
    Show(imported ? kBadgeImported : kBadgeImportFailed);
    FormShow(imported ? &written : nullptr);
}

void BadgeListWindow::Cancellalalista1Click() {
    Show(BadgeClearText(ClearBadgeFile(PathBadge())));
    FormShow();
}
