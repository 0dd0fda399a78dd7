#pragma once
namespace halvane::keys {}
