// Empty: this target exists to build the precompiled header the packages reuse.
