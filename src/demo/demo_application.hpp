#pragma once

#include "demo/demo.hpp"
#include "platform/ui/application.hpp"

namespace glint::demo {

// The production as the toolkit runs it: boot from the assets, then `Demo::update`, `Demo::view`
// and `Demo::subscription`. The program hands it the embedded assets; tests their own.
ui::Application<Demo, DemoMessage> application(BootAssets assets);

}  // namespace glint::demo
