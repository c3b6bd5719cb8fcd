#include "Exceptions.h"

#include <cstring>

Exception::Exception(const String &message) : message_(message), utf8_(message.toStdString()) {}

// Each message names the file and ends with the system's reason in
// parentheses; a closing parenthesis also keeps the error box from adding a
// full stop after Japanese text.
EFOpenError::EFOpenError(const String &path, const String &reason)
    : Exception(QStringLiteral("ファイル \"%1\" を開けません (%2)").arg(path, reason))
{
}

EFCreateError::EFCreateError(const String &path, const String &reason)
    : Exception(QStringLiteral("ファイル \"%1\" を作成できません (%2)").arg(path, reason))
{
}

EWriteError::EWriteError(const String &path, const String &reason)
    : Exception(QStringLiteral("ファイル \"%1\" に書き込めません (%2)").arg(path, reason))
{
}

EIniFileException::EIniFileException(const String &path, const String &reason)
    : Exception(QStringLiteral("設定ファイル \"%1\" に書き込めません (%2)").arg(path, reason))
{
}

EMemoCapacityError::EMemoCapacityError(const String &path, long long capacity)
    : Exception(
        QStringLiteral("ファイル \"%1\" は大きすぎてメモに読み込めません (上限 %2 文字)").arg(path).arg(capacity))
{
}

String SystemErrorText(int errorNumber)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in `buffer`.
    const char *text = strerror_r(errorNumber, buffer, sizeof buffer);
    return String::fromLocal8Bit(text);
}
