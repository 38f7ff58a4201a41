#include "shell/mdiform.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>

#include "shell/start.h"

bool GLB_mdiform_open = false;
bool GLB_mdi_rebuilding = false;

namespace {
QPointer<MDIForm1> g_mdiform;
}  // namespace

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this)) {
    setObjectName("MDIForm1");
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(area_);
    resize(800, 600);
    GLB_mdiform_open = true;
}

MDIForm1::~MDIForm1() {
    GLB_mdiform_open = false;
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    GLB_mdiform_open = false;
    // The next load builds a fresh window instead of reviving this one, which is deleted later.
    if (g_mdiform == this) g_mdiform = nullptr;
    // Closing the main window ends the organiser, picture windows included; a rebuild only reloads it.
    if (!GLB_mdi_rebuilding) End_program();
}

MDIForm1* Mdiform() {
    return g_mdiform.data();
}

MDIForm1* Load_mdiform() {
    if (!g_mdiform) g_mdiform = new MDIForm1;
    return g_mdiform.data();
}
