// Placeholder so that an empty core library still builds.
