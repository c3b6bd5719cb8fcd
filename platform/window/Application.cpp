#include "Application.h"

#include "DesignLook.h"
#include "Dialogs.h"
#include "DisplayLoss.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "LargeBlocks.h"
#include "PlatformChoice.h"
#include "SessionEnd.h"
#include "SingleCopy.h"
#include "StartUp.h"
#include "SysUtils.h"
#include "TextMeasures.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <iterator>

#include <cstdio>
#include <cstdlib>

namespace {

TApplication theApplication;

#include "MainIconPixels.inc"

// The program's icon, built from its pixel table: decoding the same picture
// from a PNG would cost the start-up more than a millisecond.
QIcon mainIcon()
{
    QImage image(MainIconPixels, 32, 32, 32, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(std::begin(MainIconPalette), std::end(MainIconPalette)));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TApplication *Application = &theApplication;

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // The forms and the toolkit go before the process ends.
    DestroyForms();
}

bool TApplication::Initialize(int &argc, char **argv)
{
    ReuseLargeBlocks();
    if (!QApplication::instance()) {
        const PlatformChoice choice = ChoosePlatform(CurrentPlatformEnvironment());
        if (!choice.noDisplayMessage.isEmpty()) {
            std::fprintf(stderr, "%s\n", choice.noDisplayMessage.toLocal8Bit().constData());
            return false;
        }
        if (!choice.platform.isEmpty())
            qputenv("QT_QPA_PLATFORM", choice.platform.toLatin1());
        // The remembered text measures are checked, unless they hold the
        // fonts are loaded, and the notes are read, on the side while the
        // toolkit starts.
        StartUpThread startUp(TakeFilesToReadAhead());
        ownApp_ = std::make_unique<QApplication>(argc, argv);
        UseStartUpResults(startUp.Join());
    }
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterFontSubstitutes();
    QApplication::setWindowIcon(mainIcon());
    // A Wayland compositor finds the desktop entry, and with it the name and
    // icon, by this id; on X11 the entry names the window class instead.
    QGuiApplication::setDesktopFileName(QStringLiteral(MEMOBAR_APP_ID));
    InstallSessionEndHandlers();
    // A later start in this folder ends at once and leaves the bar to this
    // copy, which brings it to the front as a click on it would; before the
    // bar first appears there is nothing to bring.
    WatchForOtherStarts([this] {
        TForm *main = MainForm();
        if (main && main->Visible())
            main->Show();
    });
    return true;
}

void TApplication::AddForm(TForm *form, std::function<void()> forget)
{
    forms_.push_back(form);
    forgetters_.push_back(std::move(forget));
    form->Loaded();
    form->DoCreate();
}

void TApplication::Run()
{
    ShowMainForm();
    // Measures taken anew are kept at once, so that even a program ended
    // right after it appeared leaves them for the next start; its window is
    // on its way to the screen meanwhile. A moment after the window is up
    // and drawn, the remembered ones are checked.
    KeepNewTextMeasures();
    if (terminated_)
        return;
    QTimer::singleShot(250, qApp, [] { CheckAndKeepTextMeasures(); });
    running_ = true;
    QApplication::exec();
    running_ = false;
    KeepTextMeasuresForNextStart();
}

void TApplication::ShowMainForm()
{
    if (TForm *main = MainForm())
        main->Show();
}

void TApplication::KeepTextMeasuresForNextStart()
{
    for (TForm *form : forms_) {
        for (TControl *control : form->Controls())
            control->KeepMeasuresForNextStart();
    }
    KeepNewTextMeasures();
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (running_)
        QApplication::exit(0);
}

void TApplication::DestroyForms()
{
    // Destroying a form runs none of its handlers, so windows still open
    // now save nothing.
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
        forgetters_.back()();
        forgetters_.pop_back();
    }
    terminated_ = false;
    unattended_ = false;
    // The toolkit goes with the forms, while main is still running: torn
    // down later, from the exit handlers, it crashes on X11.
    ownApp_.reset();
}

String TApplication::Title() const
{
    String name = ParamStr(0);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

void TApplication::ShowException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    const String message = own ? own->Message() : String::fromUtf8(error.what());
    if (unattended_ || !QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", Title().toLocal8Bit().constData(),
                     ErrorBoxText(message).toLocal8Bit().constData());
        return;
    }
    ShowErrorBox(message);
}

void TApplication::EndSession()
{
    if (terminated_)
        return;
    // Nobody is there to answer a box: errors go to standard error, and the
    // program ends whatever happened.
    unattended_ = true;
    sessionEnded_ = true;
    if (TForm *main = MainForm()) {
        TCloseAction action = caHide;
        Deliver([&] {
            if (main->OnEndSession)
                main->OnEndSession(main);
            else if (main->OnClose)
                main->OnClose(main, action);
        });
    }
    terminated_ = true;
    if (QApplication::instance())
        QApplication::exit(0);
}

void TApplication::DisplayLost()
{
    // The saves are the program's own work, files and the notes' text, and
    // need no display. They run here, between two events of the event loop,
    // where the toolkit tells of the loss: its own way out is an exit whose
    // clean-up crashes on the dead connection, so the program ends itself
    // once the notes are saved. A program that was ending anyway (the bar
    // closed) saves its notes once more, and so waits for its journal too.
    if (!sessionEnded_) {
        terminated_ = false;
        EndSession();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

void TApplication::InstallSessionEndHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    WatchSessionEnd([this] { EndSession(); });
    WatchDisplayLoss([this] { DisplayLost(); });
}
