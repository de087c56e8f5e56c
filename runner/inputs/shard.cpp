#include "shard.h"

#include <cstdint>

QList<InputFile> TakeShard(const QList<InputFile>& files, int k, int n)
{
    QList<InputFile> share;
    for (const InputFile& file : files) {
        // FNV-1a over the path's UTF-8 bytes: the same on every machine and every run.
        uint64_t hash = 14695981039346656037ull;
        for (const char c : file.display.toUtf8())
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        if (hash % static_cast<uint64_t>(n) == static_cast<uint64_t>(k - 1))
            share.append(file);
    }
    return share;
}
