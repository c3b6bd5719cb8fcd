#pragma once
// The application object: creates the forms, runs the event loop, reports
// exceptions and ends the program.
#include "Forms.h"
#include "System.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

class TApplication {
public:
    TApplication();
    ~TApplication();

    // Sets up the toolkit. Returns false, after printing one line, when no
    // display can be reached.
    [[nodiscard]] bool Initialize(int &argc, char **argv);

    // Creates a form: its design is loaded, `reference` is set, then its
    // create handler runs. The first form created becomes the main form.
    template <class T>
    void CreateForm(T *&reference)
    {
        T *form = new T();
        reference = form;
        AddForm(form, [&reference] { reference = nullptr; });
    }

    // Shows the main form and processes events until Terminate.
    void Run();
    // What Run does before it enters the event loop; tests call it alone.
    void ShowMainForm();
    // What Run does after the event loop: the first lines of the notes as
    // they are now, which the next start will break, are measured and kept
    // with the other text measures.
    void KeepTextMeasuresForNextStart();
    // Ends the event loop once control returns to it.
    void Terminate();
    bool Terminated() const { return terminated_; }

    TForm *MainForm() const { return forms_.empty() ? nullptr : forms_.front(); }
    // Destroys every form, without running close handlers, and then the
    // toolkit if Initialize set it up.
    void DestroyForms();

    // The executable's file name before its first '.', lower-cased from its
    // second character on; the caption of the message boxes.
    String Title() const;

    // Shows the error box for an exception that escaped a handler, or writes
    // it to standard error while the program ends unattended.
    void ShowException(const std::exception &error);
    // Runs `handler`, reporting an exception that escapes it. Returns false
    // when one did.
    template <class F>
    bool Deliver(F &&handler)
    {
        try {
            handler();
            return true;
        } catch (const std::exception &error) {
            ShowException(error);
            return false;
        }
    }

    // Saves what needs saving when the session ends, without waiting for
    // anyone, and ends the program.
    void EndSession();
    // True while the session ends: nobody is there to answer a box.
    bool Unattended() const { return unattended_; }
    // The display has gone while the process lives on: saves what needs
    // saving as at the end of a session, and ends the process at once with
    // exit status 1, never returning.
    [[noreturn]] void DisplayLost();

private:
    void AddForm(TForm *form, std::function<void()> forget);
    void InstallSessionEndHandlers();

    std::unique_ptr<QApplication> ownApp_;
    std::vector<TForm *> forms_;
    std::vector<std::function<void()>> forgetters_; // clear the forms' variables
    bool terminated_ = false;
    bool running_ = false;
    bool unattended_ = false;
    bool sessionEnded_ = false;
};

extern TApplication *Application;
