def read_luma(path):
    raise NotImplementedError
