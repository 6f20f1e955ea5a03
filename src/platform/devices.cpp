/*
 * Keeps what stands behind four port names: fixed defaults that environment variables can replace
 * one by one. A lookup gives a pointer into the table itself, so it must not outlive that table.
 */
#include "platform/devices.h"

#include "platform/files.h"

namespace ttafel::platform {

const DeviceTarget* DeviceTable::find(std::string_view name) const {
    // The other overload only picks a member and writes nothing. Without the cast this call would
    // resolve to itself and never return.
    return const_cast<DeviceTable*>(this)->find(name);
}

DeviceTarget* DeviceTable::find(std::string_view name) {
    const std::string_view trimmed = trimname(name);
    if (trimmed == "LPT1:") return &lpt1;
    if (trimmed == "LPT2:") return &lpt2;
    if (trimmed == "COM1:") return &com1;
    if (trimmed == "COM2:") return &com2;
    return nullptr;
}

DeviceTable systemdevices() {
    // -s: the spooler prints no job number over the screen.
    const std::vector<std::string> spooler = {"lp", "-s"};
    return DeviceTable{{"", spooler}, {"", spooler}, {"/dev/ttyS0", {}}, {"/dev/ttyS1", {}}};
}

DeviceTable devicesfromenvironment(const Environment& environment) {
    DeviceTable table = systemdevices();
    auto take = [&](std::string_view variable, DeviceTarget& target) {
        const auto value = environment.value(variable);
        // The whole target is replaced, so a path set for a printer also drops its lp command.
        if (value && !value->empty()) target = DeviceTarget{std::string(*value), {}};
    };
    take("TTAFEL_LPT1", table.lpt1);
    take("TTAFEL_LPT2", table.lpt2);
    take("TTAFEL_COM1", table.com1);
    take("TTAFEL_COM2", table.com2);
    return table;
}

}  // namespace ttafel::platform
