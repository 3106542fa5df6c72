/*
 * Defers Open until the returned opener is called.
 */
#include "platform/AppendFile.h"

TSinkOpener TAppendFile::Opener(std::string path)
{
    // The closure owns the path, so it outlives this call.
    return [path = std::move(path)](TMissingFile missing, TTurns turns) { return Open(path, missing, turns); };
}
