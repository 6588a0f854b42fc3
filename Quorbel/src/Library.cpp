// The firmware-upgrade library; its exports arrive with the library's own work.
