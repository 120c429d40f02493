// The size limit of the kept decompositions: 20 GB unless the command line or the equalizer's
// configuration ($XDG_CONFIG_HOME/kalvo/kalvo.conf, key cache-limit) says otherwise.
#ifndef PHOTOCACHE_CACHE_LIMIT_H
#define PHOTOCACHE_CACHE_LIMIT_H

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint64_t kDefaultCacheLimit = 20ULL * 1000 * 1000 * 1000;

// "20G", "500M", "64k", "1.5T" or a byte count (suffixes K, M, G, T in either case, powers of
// 1000, an optional trailing B); nullopt for anything else.
std::optional<std::uint64_t> ParseByteSize(const std::string& text);

// The folder of the kept decompositions: $XDG_CACHE_HOME/kalvo when that is an absolute path,
// else $HOME/.cache/kalvo.
std::string DefaultCacheFolder();

// The configuration file: $XDG_CONFIG_HOME/kalvo/kalvo.conf, else $HOME/.config/kalvo/kalvo.conf.
std::string ConfigurationFile();

// The limit: Option when it is not empty, else the configuration's cache-limit, else the
// default. Throws std::runtime_error naming the option or the file's line for a size it cannot
// read.
std::uint64_t CacheLimit(const std::string& option, const std::string& configurationFile);

#endif
