#pragma once

#include <QMainWindow>

class QMdiArea;

extern bool GLB_mdiform_open;    // the main window is loaded
extern bool GLB_mdi_rebuilding;  // its unload belongs to a rebuild and does not end the program

// The organiser's main window: the frame in which every view opens.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;
    QMdiArea* mdi_area() const { return area_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* area_;
};

// The main window while it is loaded, else nullptr.
MDIForm1* Mdiform();
// Loads the main window when it is not loaded yet.
MDIForm1* Load_mdiform();
