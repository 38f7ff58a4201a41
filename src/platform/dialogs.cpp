#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "platform/db_transaction.h"
#include "platform/default_answer.h"
#include "platform/dialog_lock.h"
#include "platform/dialog_parent.h"
#include "platform/wait_pointer.h"

QMessageBox::Icon Message_icon(int buttons) {
    switch (buttons & 0x70) {
        case Mb::critical:
            return QMessageBox::Critical;
        case Mb::question:
            return QMessageBox::Question;
        case Mb::exclamation:
            return QMessageBox::Warning;
        case Mb::information:
            return QMessageBox::Information;
        default:
            // A box that names no kind is a question when it asks one, else it informs.
            const int set = buttons & 0x7;
            return set == Mb::yes_no || set == Mb::yes_no_cancel ? QMessageBox::Question : QMessageBox::Information;
    }
}

namespace {
// The file dialog reads a name holding double quotes as a list of quoted names ('Mein "Buch" 2026.mdb' as
// "Buch"). A name is one name here: typed with quotes, it is taken as typed.
class Typed_name_dialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QString Chosen() const { return typed_.isEmpty() ? selectedFiles().value(0) : typed_; }

    void accept() override {
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = edit ? edit->text() : QString();
        if (!text.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = QFileInfo(text).isAbsolute() ? text : directory().absoluteFilePath(text);
        const QFileInfo info(path);
        if (info.isDir() || (fileMode() == ExistingFile && !info.exists())) {
            QFileDialog::accept();
            return;
        }
        if (acceptMode() == AcceptSave && info.exists() && !testOption(DontConfirmOverwrite) &&
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        typed_ = path;
        QDialog::accept();
    }

private:
    QString typed_;
};

QString g_title = "Orvane";
QPointer<QWidget> g_parent;
const char* const kNo_dialog_parent = "orvane_no_dialog_parent";

// A window a dialog may stand over: one that is shown and not marked as passing (a window on its way out is hidden
// before its deletion).
bool Fit_parent(const QWidget* w) {
    return w && w->isVisible() && !w->window()->property(kNo_dialog_parent).toBool();
}

QWidget* Parent() {
    for (QWidget* w : {g_parent.data(), QApplication::activeWindow()})
        if (Fit_parent(w)) return w;
    return nullptr;
}

// While a dialog is open, the windows it belongs to (its parent and theirs) may be deleted: a dialog built on the
// stack would go with them and be freed a second time when its function returns. The deletion of any of them takes
// the dialog out of the family first; it stays where it stands, on its own.
class Parent_watch : public QObject {
public:
    explicit Parent_watch(QDialog& dialog) : dialog_(dialog) {
        for (QWidget* w = dialog.parentWidget(); w; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_ << w;
        }
    }
    ~Parent_watch() override {
        for (const QPointer<QWidget>& w : std::as_const(watched_))
            if (w) w->removeEventFilter(this);
    }
    Parent_watch(const Parent_watch&) = delete;
    Parent_watch& operator=(const Parent_watch&) = delete;
    // True once the dialog was taken out; its modal loop ended as it was hidden, and it must be shown again.
    bool take_detached() { return std::exchange(detached_, false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && dialog_.parentWidget()) {
            const QPoint at = dialog_.pos();
            const bool shown = dialog_.isVisible();
            for (const QPointer<QWidget>& w : std::as_const(watched_))
                if (w) w->removeEventFilter(this);
            watched_.clear();
            dialog_.setParent(nullptr, dialog_.windowFlags());
            dialog_.move(at);
            detached_ = shown;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog& dialog_;
    QList<QPointer<QWidget>> watched_;
    bool detached_ = false;
};

constexpr char kHidden_by_lock[] = "orvane_hidden_by_lock";
constexpr char kFocus_before_lock[] = "orvane_focus_before_lock";

// exec() until the user answers. A dialog that the lock hid and the unlock showed again is asked again as it stands,
// the keys on the button or field that had them; it is hidden first, as only a window shown modal is modal. A dialog
// whose parent went away meanwhile stands on, on its own, until it is answered.
int Exec_until_answered(QDialog& dialog) {
    const QPointer<QDialog> alive(&dialog);
    Parent_watch watch(dialog);
    for (;;) {
        dialog.setProperty(kHidden_by_lock, false);
        const int result = dialog.exec();
        if (!alive) return result;
        if (watch.take_detached()) continue;
        if (!dialog.property(kHidden_by_lock).toBool() || !dialog.isVisible()) return result;
        QPointer<QWidget> focus = dialog.property(kFocus_before_lock).value<QPointer<QWidget>>();
        if (!focus || focus->window() != &dialog) focus = dialog.focusWidget();
        dialog.hide();
        dialog.setAttribute(Qt::WA_ShowModal, true);
        dialog.show();
        if (focus) focus->setFocus();
    }
}

std::optional<QString> Ask_text(const QString& prompt, const QString& title, const QString& def,
                                QLineEdit::EchoMode echo) {
    QInputDialog dialog(Parent());
    const QString caption = title.isEmpty() ? g_title : title;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(echo);
    dialog.setTextValue(def);
    // Wide enough for its whole title, which may name what is changed (a collection, a category); the room
    // added is for the title bar's buttons. The dialog takes its width from its field.
    const QScreen* screen = dialog.screen();
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : 1200;
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setMinimumWidth(std::min(dialog.fontMetrics().horizontalAdvance(caption) + 150, most));
    }
    if (Exec_until_answered(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

struct Button {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of a message box in their order, with the answers they give.
std::vector<Button> Buttons_of(int buttons) {
    switch (buttons & 0x7) {
        case Mb::ok_cancel:
            return {{QMessageBox::Ok, Mb::ok}, {QMessageBox::Cancel, Mb::cancel}};
        case Mb::abort_retry_ignore:
            return {
                {QMessageBox::Abort, Mb::abort}, {QMessageBox::Retry, Mb::retry}, {QMessageBox::Ignore, Mb::ignore}};
        case Mb::yes_no_cancel:
            return {{QMessageBox::Yes, Mb::yes}, {QMessageBox::No, Mb::no}, {QMessageBox::Cancel, Mb::cancel}};
        case Mb::yes_no:
            return {{QMessageBox::Yes, Mb::yes}, {QMessageBox::No, Mb::no}};
        case Mb::retry_cancel:
            return {{QMessageBox::Retry, Mb::retry}, {QMessageBox::Cancel, Mb::cancel}};
        default:
            return {{QMessageBox::Ok, Mb::ok}};
    }
}

std::size_t Default_index(int buttons, std::size_t count) {
    const std::size_t index = (buttons & Mb::default_button3) ? 2 : (buttons & Mb::default_button2) ? 1 : 0;
    return index < count ? index : 0;
}

class Widget_answerer : public Dialog_answerer {
public:
    int msg_box(const Msg_request& r) override {
        QMessageBox box(Parent());
        // A message box is a dialog: no minimise or maximise button in the title bar.
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        box.setWindowTitle(r.caption.isEmpty() ? g_title : r.caption);
        Set_message_box_text(box, r.text);
        box.setIcon(Message_icon(r.buttons));
        const std::vector<Button> buttons = Buttons_of(r.buttons);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* button = box.addButton(buttons[i].button);
            if (i < std::size_t(r.button_texts.size())) button->setText(r.button_texts[qsizetype(i)]);
        }
        box.setDefaultButton(buttons[Default_index(r.buttons, buttons.size())].button);
        Exec_until_answered(box);
        for (const Button& b : buttons)
            if (box.clickedButton() == box.button(b.button)) return b.answer;
        // Closed with Esc or the window's close box: the cancel answer where there is one.
        for (const Button& b : buttons)
            if (b.answer == Mb::cancel) return Mb::cancel;
        return buttons.back().answer;
    }

    std::optional<QString> input_box(const QString& prompt, const QString& title, const QString& def) override {
        return Ask_text(prompt, title, def, QLineEdit::Normal);
    }

    std::optional<QString> password_box(const QString& prompt, const QString& title) override {
        return Ask_text(prompt, title, QString(), QLineEdit::Password);
    }

    std::optional<QString> file_dialog(const File_dialog_request& r) override {
        QString start = r.initial_dir;
        if (!r.file_name.isEmpty())
            start = (start.isEmpty() || QFileInfo(r.file_name).isAbsolute()) ? r.file_name : start + "/" + r.file_name;
        const QString filter = Qt_file_filter(r.filter);
        Typed_name_dialog dialog(Parent(), r.title, start, filter);
        dialog.setFileMode(r.kind == File_dialog_kind::open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setAcceptMode(r.kind == File_dialog_kind::save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (Exec_until_answered(dialog) != QDialog::Accepted) return std::nullopt;
        const QString chosen = dialog.Chosen();
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }

    std::optional<QColor> color_dialog(const QColor& initial, const QString& title) override {
        QColorDialog dialog(initial, Parent());
        if (!title.isEmpty()) dialog.setWindowTitle(title);
        if (Exec_until_answered(dialog) != QDialog::Accepted) return std::nullopt;
        const QColor c = dialog.selectedColor();
        if (!c.isValid()) return std::nullopt;
        return c;
    }

    std::optional<QString> folder_dialog(const QString& title, const QString& initial_dir) override {
        QFileDialog dialog(Parent(), title, initial_dir);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (Exec_until_answered(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString dir = dialog.selectedFiles().constFirst();
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    }
};

Widget_answerer g_widget_answerer;
Dialog_answerer* g_answerer = nullptr;
int g_dialogs_open = 0;
Dialog_in_transaction_handler g_in_transaction;
}  // namespace

Modal_dialog_scope::Modal_dialog_scope(const QString& what) : wait_pointer_was_on_(Wait_pointer_on()) {
    if (Transaction::Open_on_this_thread()) {
        if (g_in_transaction) {
            g_in_transaction(what);
        } else {
            qWarning("A dialog opened while a transaction was open: %s", qUtf8Printable(what));
        }
    }
    ++g_dialogs_open;
    Set_wait_pointer(false);
}

Modal_dialog_scope::~Modal_dialog_scope() {
    --g_dialogs_open;
    if (wait_pointer_was_on_ && g_dialogs_open == 0) Set_wait_pointer(true);
}

int Exec_modal(QDialog& dialog) {
    const Modal_dialog_scope scope(dialog.windowTitle().isEmpty() ? dialog.objectName() : dialog.windowTitle());
    return Exec_until_answered(dialog);
}

void Note_hidden_by_lock(QWidget& window) {
    window.setProperty(kHidden_by_lock, true);
    // Hidden and shown again, a window may hand its keys on to the next button: they go back where the user left them.
    window.setProperty(kFocus_before_lock, QVariant::fromValue(QPointer<QWidget>(window.focusWidget())));
}

QWidget* Dialog_parent() {
    return Parent();
}

void Never_a_dialog_parent(QWidget* window) {
    window->setProperty(kNo_dialog_parent, true);
}

bool Modal_dialog_open() {
    return g_dialogs_open > 0 || QApplication::activeModalWidget() != nullptr;
}

bool Timer_work_must_wait() {
    return Modal_dialog_open() || Transaction::Any_open();
}

void Set_dialog_in_transaction_handler(Dialog_in_transaction_handler handler) {
    g_in_transaction = std::move(handler);
}

void Set_dialog_answerer(Dialog_answerer* answerer) {
    g_answerer = answerer;
}
Dialog_answerer& Current_answerer() {
    return g_answerer ? *g_answerer : g_widget_answerer;
}

void Set_application_title(const QString& title) {
    g_title = title;
}
QString Application_title() {
    return g_title;
}

void Set_dialog_parent(QWidget* parent) {
    g_parent = parent;
}

void Set_message_box_text(QMessageBox& box, const QString& text) {
    // Half the screen's width and height for the text, the rest for the icon, the buttons and the frame.
    const QScreen* screen = box.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int widest = room.width() / 2;
    const QFontMetrics metrics(box.font());
    const int most_lines = std::max(4, room.height() / 2 / std::max(1, metrics.lineSpacing()));
    const qsizetype most_characters =
        qsizetype(most_lines) * std::max(10, widest / std::max(1, metrics.averageCharWidth()));
    const QString cut = QStringLiteral(" \u2026 ");
    QString shown = text;
    if (shown.size() > most_characters)
        shown = shown.left(most_characters / 2) + cut + shown.right(most_characters / 2);
    QStringList lines = shown.split('\n');
    if (lines.size() > most_lines)
        lines = lines.mid(0, most_lines / 2) + QStringList{cut} + lines.mid(lines.size() - most_lines / 2);
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (QString& line : lines) {
        QString fitted;
        qsizetype from = 0;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            fitted += line.mid(from, m.capturedStart() - from);
            fitted += metrics.horizontalAdvance(m.captured()) > widest
                          ? metrics.elidedText(m.captured(), Qt::ElideMiddle, widest)
                          : m.captured();
            from = m.capturedEnd();
        }
        line = fitted + line.mid(from);
    }
    box.setText(lines.join('\n'));
}

int Msg_box(const QString& text, int buttons, const QString& caption) {
    Msg_request request;
    request.text = text;
    request.buttons = buttons;
    request.caption = caption;
    const Modal_dialog_scope scope(text);
    return Current_answerer().msg_box(request);
}

int Default_answer(int buttons) {
    const std::vector<Button> all = Buttons_of(buttons);
    return all[Default_index(buttons, all.size())].answer;
}

Conflict_choice Ask_conflict(const QString& text, const QString& caption) {
    Msg_request request;
    request.text = text;
    request.buttons = Mb::yes_no_cancel | Mb::exclamation | Mb::default_button3;
    request.caption = caption;
    request.button_texts = {QStringLiteral("&Keep mine"), QStringLiteral("&Take theirs"), QStringLiteral("Cancel")};
    const Modal_dialog_scope scope(text);
    switch (Current_answerer().msg_box(request)) {
        case Mb::yes:
            return Conflict_choice::keep_mine;
        case Mb::no:
            return Conflict_choice::take_theirs;
        default:
            return Conflict_choice::cancel;
    }
}

QString Input_box(const QString& prompt, const QString& title, const QString& default_text) {
    const Modal_dialog_scope scope(prompt);
    return Current_answerer().input_box(prompt, title, default_text).value_or(QString());
}

std::optional<QString> Password_box(const QString& prompt, const QString& title) {
    return Current_answerer().password_box(prompt, title);
}

std::optional<QString> Show_file_dialog(const File_dialog_request& request) {
    const Modal_dialog_scope scope(request.title);
    return Current_answerer().file_dialog(request);
}

std::optional<QColor> Show_color_dialog(const QColor& initial, const QString& title) {
    const Modal_dialog_scope scope(title);
    return Current_answerer().color_dialog(initial, title);
}

std::optional<QString> Show_folder_dialog(const QString& title, const QString& initial_dir) {
    const Modal_dialog_scope scope(title);
    return Current_answerer().folder_dialog(title, initial_dir);
}

QString Qt_file_filter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // The patterns that filter are those after the bar, whatever the description shows in brackets.
        QString desc = parts[i];
        const int bracket = desc.lastIndexOf('(');
        if (bracket > 0) desc = desc.left(bracket).trimmed();
        out << desc + " (" + patterns + ")";
    }
    if (out.isEmpty() && !filter.isEmpty()) out << filter;
    return out.join(";;");
}
