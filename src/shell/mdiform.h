#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <functional>

#include "shell/drag_record.h"
#include "shell/shell_state.h"

class QLabel;
class QMdiArea;
class QTimer;
class QToolBar;

// Where the main window goes, in twips.
struct Main_window_placement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
// The stored "mdiform_" geometry, with the rules for missing, huge and too small values.
Main_window_placement Restore_main_window_geometry(const std::function<QString(const QString&)>& get,
                                                   double screen_width, double screen_height);

// The organiser's main window: the frame in which every view opens, with the toolbar and the background.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;
    QMdiArea* mdi_area() const { return area_; }

    QToolBar* Toolbar1 = nullptr;
    QLabel* picWork = nullptr;  // where the background picture is loaded
    QTimer* Timer1 = nullptr;   // the painter's timer

    QPixmap background_picture;
    double background_width = 0;  // twips
    double background_height = 0;
    double painted_width = 0;
    double painted_height = 0;
    int painted_state = 0;
    bool alt_click = false;
    bool ctrl_click = false;

    void MDIForm_Load();
    void Restore_main_window_position();
    void MDIForm_Resize();
    // Paints the background now.
    void Timer1_Timer();
    // 0 normal, 1 minimised, 2 maximised.
    int Window_state() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* area_;
    bool unloaded_ = false;
};

// The main window while it is loaded, else nullptr.
MDIForm1* Mdiform();
// Loads the main window when it is not loaded yet.
MDIForm1* Load_mdiform();
// Unloads the main window as a rebuild (the views inside close with it) and loads and shows it again, so that the
// toolbar, the background and the menu are built anew from the stored preferences.
MDIForm1* Rebuild_main_window();

// The drag pointer over the background for a drag in the given state (1: leaving): 72, the drop-to-delete
// pointer, or 71 while a random-item window is the last active view or the drag leaves.
int MDIForm_DragOver(int state);
// A drop on the background at x, y (twips in the background's area).
void MDIForm_DragDrop(const Drag_record& drag, double x, double y);
