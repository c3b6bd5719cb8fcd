#pragma once
// Byte and UTF-16 fixtures written as literals, embedded NULs included, and
// the conversions between Qt's byte arrays and the program's raw bytes.
#include "System.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

template <std::size_t N>
QByteArray b(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

template <std::size_t N>
QString u(const char16_t (&s)[N])
{
    return QString(reinterpret_cast<const QChar *>(s), N - 1);
}

inline RawBytes raw(const QByteArray &bytes)
{
    return bytes.toStdString();
}

inline QByteArray qbytes(const RawBytes &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}
