#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Framed picture window: an ordinary sizable window showing one picture, captioned with the file name.
class form_nf : public QWidget {
    Q_OBJECT
public:
    // number: the window's number in GLB_framed_forms, given out by New_framed_window.
    explicit form_nf(int number, QWidget* parent = nullptr);

    // Loads GLB_current_picture and shows the window. When the picture cannot be shown the user is told, the
    // window closes itself and the result is false.
    bool Load();

    const QString& Tag() const { return tag_; }
    const QString& picture_path() const { return picture_path_; }
    QLabel* Imagex() const { return imagex_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Fit_picture();
    void Unload();

    QString tag_;
    QString picture_path_;
    QLabel* imagex_ = nullptr;
    bool loading_ = false;
    bool unloaded_ = false;
};
