#pragma once
// Byte and UTF-16 fixtures written as literals, embedded NULs included, and
// the conversions between Qt's byte arrays and the program's raw bytes
// (std::string, as RawBytes is). Qt Core only: the unit tests of the text
// core use it without the rest of the support.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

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

inline std::string raw(const QByteArray &bytes)
{
    return bytes.toStdString();
}

inline QByteArray qbytes(const std::string &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}
