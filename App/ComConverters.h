#pragma once

namespace Dravin::App {

// Value conversions for bindings.
class ComConverters {
public:
    // A stick axis from -1..1 to 0..100.
    static double StickConvert(double value) { return (value + 1.0) * 0.5 * 100.0; }
};

}  // namespace Dravin::App
