# Live measurement, acquisition monitor and spectrum files.
