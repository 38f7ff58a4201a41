#pragma once

#include <QString>
#include <functional>
#include <vector>

// A mouse button as the click handlers number it: 1 left, 2 right, 4 middle, 0 any other.
int Vb_button(Qt::MouseButton b);

class MDIForm1;

// One button of the toolbar: its key, its tooltip (also its description) and the number of its picture.
struct Toolbar_button {
    QString key;
    QString tooltip;
    int picture = 0;
};

// The buttons the toolbar gets from the collection table, the edition and the icon preferences, left to right.
std::vector<Toolbar_button> Toolbar_buttons(const std::function<QString(const QString&)>& get_gen_param);

// Builds the image list and the buttons on the main window's toolbar (loading the resource window when needed).
void Build_toolbar(MDIForm1* main);
// Shows the toolbar or hides it as the general menu's entry says; a hidden one is built when it is first shown.
void Show_toolbar_as_chosen(MDIForm1* main);
// A press on the toolbar: records ALT and CTRL for the next click, the right button opens the general menu.
// button 1 left, 2 right, 4 middle; shift as the key handlers see it (Shift 1, Ctrl 2, Alt 4).
void Toolbar1_MouseDown(int button, int shift);
// Runs the action of a button by its key.
void Toolbar1_ButtonClick(const QString& key);
void Print_action();
// The right edge, twips, of the button furthest to the right; 0 without buttons.
double Get_toolbar_right_edge();
