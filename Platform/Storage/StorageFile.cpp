/*
 * Both answers come from the path's text alone; the disk is never read.
 */
#include "Platform/Storage/StorageFile.h"

namespace Dravin::Platform::Storage {

std::string StorageFile::Name() const { return path_.filename().string(); }

std::string StorageFile::FileType() const { return path_.extension().string(); }

}  // namespace Dravin::Platform::Storage
