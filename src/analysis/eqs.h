// The case engine. (Placeholder until the engine lands: construction only.)
#pragma once

class JTarvoData;

class EqS {
 public:
  JTarvoData* Parent = nullptr;
};
