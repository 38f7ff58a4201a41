#pragma once

#include <QWidget>

#include "shell/single_windows.h"
#include "shell/view.h"

class QPlainTextEdit;
class QPushButton;
class QSizeGrip;

// The pad: one free text kept in an item of its own, a scratch pad that outlives the session. It exists once
// (Single_kind::pad); its opening always reads the stored text anew.
class f_pad : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_pad(QWidget* parent = nullptr);

    QString window_name() const override { return Single_window_name(Single_kind::pad); }
    bool Form_Load(QString* why) override;
    // The main window's print command.
    bool Export_to_text() override;

    void Salva_posizione_non_tagmap_window();
    // Writes the text with the date and time into the export file and opens it.
    void Export_text_to_notepad();
    // Writes the text when it differs from the one last loaded or saved (with ask the user decides first). False when
    // it was not written and stays in the box (a failure, or Cancel when the row was changed elsewhere).
    bool Save_pad(bool ask);
    // Without a question; a text another instance wrote meanwhile stays in the pad above this one.
    void Save_at_session_end() override;
    void Save_as();
    void Clear();
    void Save_and_exit();
    bool Has_unsaved_changes() const;
    // The text in the form the item keeps it: lines end with CR LF.
    QString Text() const;
    void Load_form_position();

    QPlainTextEdit* t_testo = nullptr;
    QPushButton* b_save_and_exit = nullptr;
    QPushButton* b_save = nullptr;
    QPushButton* b_save_as = nullptr;
    QPushButton* b_clear = nullptr;
    QPushButton* b_cancel = nullptr;
    QSizeGrip* pic_adjust = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Take_text(const QString& stored);
    void Set_layout();

    // The text as last loaded or saved, as the box shows it: a text that differs is unsaved.
    QString saved_text_;
    // The row's text as last read or written: a row that no longer holds it was written elsewhere.
    QString read_text_;
    bool loaded_ = false;
    bool closing_done_ = false;
};

// Registers the pad as the single window of its kind.
void Register_pad_window();
