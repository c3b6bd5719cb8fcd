#pragma once
// The top-level widget behind a TForm. It hands the window system's requests
// (close, keys, activation) to its form.
#include <QWidget>

class TForm;

class FormWindow : public QWidget {
    Q_OBJECT
public:
    FormWindow(TForm *form, Qt::WindowFlags flags);

    // The title exactly as given, an empty one included.
    void setExactTitle(const QString &title);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TForm *form_;
    QString title_;
};
