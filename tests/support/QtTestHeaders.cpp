// Nothing of its own: the target that compiles the Qt test programs' shared precompiled headers.
