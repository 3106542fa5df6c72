/*
 * Answers CR LF, the line end of Windows text files.
 */
#include "directory/DirectoryLineEnd.h"

TLineEnd HostLineEnd()
{
    return TLineEnd::CrLf;
}
