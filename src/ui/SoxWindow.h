#pragma once

#include <QMainWindow>
#include <memory>

namespace Ui
{
class SoxWindow;
}
class Console;
class Platform;
class QKeyEvent;
class SoxView;
class TaskWrap;

// The main window: loads the window description, creates the controller and the sox wrapper,
// wires the controls to the controller's actions and passes the Delete key on.
class SoxWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SoxWindow(Platform &platform, QWidget *parent = nullptr);
    ~SoxWindow() override;

    SoxView *soxView() const { return m_soxView; }
    TaskWrap *taskWrap() const { return m_taskWrap; }

    // The Delete character (127) removes the selected files; other keys are not handled.
    bool keyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectActions();
    void syncActions();

    std::unique_ptr<Ui::SoxWindow> m_ui;
    std::unique_ptr<Console> m_console;
    SoxView *m_soxView = nullptr;
    TaskWrap *m_taskWrap = nullptr;
};
