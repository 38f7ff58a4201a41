#pragma once

#include <QFutureWatcher>
#include <QMainWindow>
#include <QPixmap>
#include <QRectF>
#include <vector>

#include "shell/view.h"
#include "viewer/sheet_layout.h"
#include "viewer/thumbnail_decoding.h"

class QAction;
class QMenu;
class QScrollArea;
class QTimer;
class Sheet_canvas;

// The thumbnail sheet: one thumbnail list file drawn as a grid of cells, picture by picture, each decoded at the
// cell's size (the next pictures are decoded ahead on threads of the sheet while the window answers). The drawing can
// be interrupted and resumed; the sheet pages through the numbered set of its file, and opens, renames, edits, redraws
// or deletes the picture of a cell.
class f_provini : public QMainWindow, public View {
public:
    f_provini();
    ~f_provini() override;

    QString window_name() const override;
    bool Form_Load(QString* why) override;

    struct Cell {
        QString path;         // the list entry as read
        QString name;         // file name shown under the picture
        QRectF picture;       // where the picture lies, in twips; empty when it has none
        QPixmap pixmap;       // the picture at its shown size
        bool drawn = false;   // the cell has been handled by a pass
        bool hidden = false;  // its file was deleted
    };

    // The drawing pass: draws the entries after last_drawn, one a turn of the event loop.
    void display_provini();
    // Reads the list into the cells; a file that is no thumbnail list is left unread, and why is returned.
    QString carica_provini();
    void show_next_previous_tn_file(bool nextfile);
    void set_me_caption();
    void display_singolo_provino(int indice, const QString& fotografia);
    void seleziona_pic(int index);
    // Stops a running pass at its next entry.
    void interrupt();

    void Show_normal_size();
    void Rename_file();
    void Edit_file();
    void Refresh_file();
    void Delete_file();

    bool drawing() const { return drawing_; }
    bool interrupted() const { return interrupted_; }
    int last_drawn() const { return last_drawn_; }
    int selected_index() const { return selected_index_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const Sheet_layout& layout() const { return layout_; }
    // The cell under a point of the canvas in pixels (0 for none); on_name when the point is on its name.
    int cell_at(QPoint pixel, bool* on_name = nullptr) const;
    QRectF name_rect(int i) const;
    QColor name_color(int i) const;

    QAction* m_resume = nullptr;
    QAction* m_show_next_tn_file = nullptr;
    QAction* m_show_previous_tn_file = nullptr;
    QAction* m_select_tn_file = nullptr;
    QAction* m_other_functions = nullptr;
    QAction* m_prev = nullptr;
    QAction* m_next = nullptr;
    QMenu* m_popups = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Page Up and Page Down page the lists, wherever the focus is inside the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Sheet_canvas;
    void Draw_step();
    // Starts the decodings of the entries from i on, as many as run at once.
    void Decode_ahead(int i);
    void End_pass(bool complete);
    void Grow_to(int rows);
    void Fit_window(int rows);
    bool Draw_entry(int i);
    void Canvas_press(QMouseEvent* event);
    void Canvas_double_click(QMouseEvent* event);

    Sheet_layout layout_;
    std::vector<Cell> cells_;  // [0] unused
    Sheet_canvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QTimer* pass_timer_ = nullptr;
    Thumbnails_ahead ahead_;
    // The decoding the pass waits for; the pass goes on when it has finished.
    QFutureWatcher<Thumbnail_picture>* awaited_ = nullptr;
    bool drawing_ = false;
    bool closing_ = false;  // closed: the end rule follows once the window manager has let the sheet go
    bool interrupted_ = false;
    int last_drawn_ = 0;
    int selected_index_ = 0;
    int previous_selected_ = 0;
    int rows_ = 0;
};

// The folder whose thumbnails are to be shown instead, left by the last sheet that found its list file empty; taking
// it forgets it.
QString Take_empty_list_folder();

// Installs the sheet's factory.
void Register_thumbnail_sheet();
