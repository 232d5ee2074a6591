/*
 * Makes uniquely named folders and deletes them with their contents. Make leaves removal to its
 * caller, while a TempFolder object removes its own in the destructor.
 */
#include "support/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

std::string TempFolder::Make(const std::string& prefix)
{
    std::error_code error;
    std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error)
        throw std::runtime_error("no temporary folder for the test: " + error.message());
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a test folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

TempFolder::TempFolder() : m_path(Make("zorvel-test") + "/")
{
}

TempFolder::~TempFolder()
{
    // Passing an error code keeps these calls from throwing file errors out of the destructor.
    std::error_code ignored;
    // A test may have made the folder read-only.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}
