#include "untLogReaderType1.h"

bool TLogReaderType1::ReadFireHeader(quint16& pointer, QDateTime& newest, const bool*)
{
    pointer = 0;
    newest = QDateTime();
    return false;
}

bool TLogReaderType1::ReadMainHeader(quint16& pointer, QDateTime& newest, const bool*)
{
    pointer = 0;
    newest = QDateTime();
    return false;
}

bool TLogReaderType1::ReadFireLog(TLog*, quint16, const bool*, int)
{
    return false;
}

bool TLogReaderType1::ReadMainLog(TLog*, quint16, const bool*, int)
{
    return false;
}
