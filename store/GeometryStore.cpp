#include "GeometryStore.h"

#include "Forms.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace {

constexpr int NotSet = -1;

struct GeometryKey {
    const char *Name;
    int (TForm::*Get)() const;
    void (TForm::*Set)(int);
};

// In the order in which they are read and written.
const GeometryKey geometryKeys[] = {
    {"Left", &TForm::Left, &TForm::SetLeft},
    {"Top", &TForm::Top, &TForm::SetTop},
    {"Width", &TForm::Width, &TForm::SetWidth},
    {"Height", &TForm::Height, &TForm::SetHeight},
};

} // namespace

String SettingsFileName()
{
    return ChangeFileExt(ParamStr(0), QStringLiteral(".ini"));
}

void RestoreGeometry(TForm *form, const String &section)
{
    TIniFile ini(SettingsFileName());
    for (const GeometryKey &key : geometryKeys) {
        const int value = ini.ReadInteger(section, QString::fromLatin1(key.Name), NotSet);
        if (value != NotSet)
            (form->*key.Set)(value);
    }
}

void SaveGeometry(TForm *form, const String &section)
{
    // A window that has not been on the screen has no outer bounds yet, only
    // its client area's size: written as the outer size, the next start
    // would take the frame off it once more. Its section stays as it is.
    if (!form->BoundsKnown())
        return;
    TIniFile ini(SettingsFileName());
    for (const GeometryKey &key : geometryKeys)
        ini.WriteInteger(section, QString::fromLatin1(key.Name), (form->*key.Get)());
    // Released here: the four values reach the file together.
    ini.UpdateFile();
}
