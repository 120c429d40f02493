// The content hash that names a photo's kept decompositions: the same bytes give the same name
// whatever the file is called or where it lies.
#ifndef PHOTOCACHE_CONTENT_HASH_H
#define PHOTOCACHE_CONTENT_HASH_H

#include <string>

// 64-bit FNV-1a over the file's bytes and then its length, as 16 lower-case hex digits. Throws
// std::runtime_error naming the file and the reason when it cannot be read.
std::string FileContentHash(const std::string& file);

#endif
