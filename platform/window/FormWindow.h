#pragma once
// The top-level widget behind a TForm. It hands the window system's requests
// (close, keys, activation) to its form, and tells it when the window is on
// the screen.
#include <QPointer>
#include <QWidget>
#include <QWindow>

class TForm;

class FormWindow : public QWidget {
    Q_OBJECT
public:
    FormWindow(TForm *form, Qt::WindowFlags flags);

    // The title exactly as given, an empty one included.
    void setExactTitle(const QString &title);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TForm *form_;
    QString title_;
    QPointer<QWindow> watchedWindow_; // the native window whose exposure is watched
};
