/*
 * Keeps one device path per port at index port - 1, so port numbers are range-checked before they
 * index the array.
 */
#include "HardwareIO/ComPortMap.h"

ComPortMap::ComPortMap()
{
    for (uint8_t port = 1; port <= cMaxComPort; ++port)
        m_paths[port - 1] = GetDefaultPath(port);
}

ComPortMap& ComPortMap::Get()
{
    static ComPortMap map;
    return map;
}

std::string ComPortMap::GetDefaultPath(uint8_t port)
{
    if (port < 1 || port > cMaxComPort)
        return {};
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string ComPortMap::GetDevicePath(uint8_t port) const
{
    if (port < 1 || port > cMaxComPort)
        return {};
    std::lock_guard<std::mutex> lock(m_lock);
    // The copy is made while the lock is held, so a later SetDevicePath cannot change it.
    return m_paths[port - 1];
}

bool ComPortMap::SetDevicePath(uint8_t port, const std::string& path)
{
    if (port < 1 || port > cMaxComPort || path.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_paths[port - 1] = path;
    return true;
}

void ComPortMap::RestoreDefault(uint8_t port)
{
    // A port out of range gives an empty default, which SetDevicePath refuses.
    SetDevicePath(port, GetDefaultPath(port));
}
