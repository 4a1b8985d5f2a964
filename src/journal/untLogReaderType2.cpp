#include "untLogReaderType2.h"

bool TLogReaderType2::ReadFireHeader(quint16& pointer, QDateTime& newest, const bool*)
{
    pointer = 0;
    newest = QDateTime();
    return false;
}

bool TLogReaderType2::ReadMainHeader(quint16& pointer, QDateTime& newest, const bool*)
{
    pointer = 0;
    newest = QDateTime();
    return false;
}

bool TLogReaderType2::ReadFireLog(TLog*, quint16, const bool*, int)
{
    return false;
}

bool TLogReaderType2::ReadMainLog(TLog*, quint16, const bool*, int)
{
    return false;
}
