// The version both programs print for --version (and the manual pages carry).
#pragma once

constexpr char vorantixVersion[] = "1.0.0";
